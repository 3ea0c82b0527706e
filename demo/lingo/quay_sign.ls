-- The signpost: off along the shore to the cove.
on mouseUp
  puppetTransition 1, 2
  go to frame "rocks" of movie "cove"
end
